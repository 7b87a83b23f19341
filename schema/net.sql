-- The net database: roster, nets, sessions and check-ins.
-- Booleans are stored as 0/1, date-times as "yyyy-MM-dd HH:mm:ss.zzz" text.
CREATE TABLE members (
  callsign VARCHAR(15) NOT NULL,
  Name     VARCHAR(50),
  location VARCHAR(50),
  current  BOOLEAN,
  phone    VARCHAR(12),
  handle   VARCHAR(50),
  mod      DATETIME,
  arrl     BOOLEAN
);
CREATE INDEX members_callsign ON members (callsign COLLATE NOCASE);
-- The roster's order (call signs by their bytes): its first rows are read without sorting it.
CREATE INDEX members_order ON members (callsign);

CREATE TABLE nets (
  name       VARCHAR(100) NOT NULL,
  Sced       VARCHAR(255) NOT NULL,
  purp       VARCHAR(1000) NOT NULL,
  script     TEXT,
  controller VARCHAR(60),
  servtyp    VARCHAR(5),
  regsess    VARCHAR(3),
  regpct     VARCHAR(3)
);

CREATE TABLE sessions (
  session VARCHAR(20) NOT NULL,
  date    VARCHAR(10),
  stime   VARCHAR(8),
  etime   VARCHAR(8),
  control VARCHAR(50),
  netname VARCHAR(100),
  mod     DATETIME,
  servtyp VARCHAR(5),
  changed DATETIME,
  turncall VARCHAR(15),
  turnseq  DATETIME
);
CREATE INDEX sessions_mod ON sessions (mod);
CREATE INDEX sessions_session ON sessions (session, date);

CREATE TABLE checkin (
  callsign VARCHAR(15) NOT NULL,
  name     VARCHAR(50),
  location VARCHAR(50),
  date     VARCHAR(10) NOT NULL,
  member   BOOLEAN,
  session  VARCHAR(20) NOT NULL,
  chkonly  BOOLEAN,
  traffic  BOOLEAN,
  seq      DATETIME NOT NULL,
  changed  DATETIME,
  status    VARCHAR(10),
  lefttime  DATETIME,
  rechecks  TEXT,
  relayby   VARCHAR(15),
  remarks   VARCHAR(255),
  preced    VARCHAR(10),
  trafficto VARCHAR(50),
  handled   BOOLEAN
);
CREATE INDEX checkin_session ON checkin (session, date);

-- What the operator types for a session's incident forms: one row per session.
CREATE TABLE incidents (
  session    VARCHAR(20) NOT NULL,
  date       VARCHAR(10) NOT NULL,
  incident   VARCHAR(100),
  activation VARCHAR(50),
  prepname   VARCHAR(50),
  prepcall   VARCHAR(15),
  PRIMARY KEY (session, date)
);

PRAGMA user_version = 5;