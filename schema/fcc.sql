-- The licence database: GMRS (GEN) and amateur (HEN) licensees, filled by the import.

-- GMRS licensees
CREATE TABLE GEN (
  dbtype      VARCHAR(2),
  sysid       VARCHAR(9),
  uls         VARCHAR(14),
  ebf         VARCHAR(30),
  callsign    VARCHAR(10) NOT NULL,
  entity_type VARCHAR(2),
  licenseid   VARCHAR(9),
  name        VARCHAR(200),
  first       VARCHAR(20),
  mi          VARCHAR(1),
  last        VARCHAR(20),
  suffix      VARCHAR(3),
  phone       VARCHAR(10),
  fax         VARCHAR(10),
  email       VARCHAR(50),
  address     VARCHAR(60),
  city        VARCHAR(20),
  state       VARCHAR(2),
  zip         VARCHAR(9),
  po          VARCHAR(20),
  attn        VARCHAR(35),
  sgin        VARCHAR(3),
  frn         VARCHAR(10),
  status      VARCHAR(1),
  code        VARCHAR(2),
  issued      VARCHAR(10),
  expires     VARCHAR(10),
  cancelled   VARCHAR(10),
  opclass     VARCHAR(1),
  prevcall    VARCHAR(10)
);
-- Serves the exact, case-insensitive call-sign look-up.
CREATE INDEX GEN_callsign ON GEN (callsign COLLATE NOCASE);
-- As HEN's, so that both tables answer the same query; GMRS records hold no previous call.
CREATE INDEX GEN_prevcall ON GEN (prevcall COLLATE NOCASE) WHERE prevcall <> '';

-- amateur licensees. status is the FCC's licence status (A active, E expired, C cancelled, T
-- terminated...), code the radio service, issued/expires/cancelled the grant, expiry and
-- cancellation dates (mm/dd/yyyy), opclass the operator class (N, T, P, G, A, E) and prevcall the
-- call sign held before this one; the last two come from AM.dat and stay empty for GMRS.
CREATE TABLE HEN (
  dbtype      VARCHAR(2),
  sysid       VARCHAR(9),
  uls         VARCHAR(14),
  ebf         VARCHAR(30),
  callsign    VARCHAR(10) NOT NULL,
  entity_type VARCHAR(2),
  licenseid   VARCHAR(9),
  name        VARCHAR(200),
  first       VARCHAR(20),
  mi          VARCHAR(1),
  last        VARCHAR(20),
  suffix      VARCHAR(3),
  phone       VARCHAR(10),
  fax         VARCHAR(10),
  email       VARCHAR(50),
  address     VARCHAR(60),
  city        VARCHAR(20),
  state       VARCHAR(2),
  zip         VARCHAR(9),
  po          VARCHAR(20),
  attn        VARCHAR(35),
  sgin        VARCHAR(3),
  frn         VARCHAR(10),
  status      VARCHAR(1),
  code        VARCHAR(2),
  issued      VARCHAR(10),
  expires     VARCHAR(10),
  cancelled   VARCHAR(10),
  opclass     VARCHAR(1),
  prevcall    VARCHAR(10)
);
-- Serves the exact, case-insensitive call-sign look-up.
CREATE INDEX HEN_callsign ON HEN (callsign COLLATE NOCASE);
-- Finds the licence that now holds a station's former call sign.
CREATE INDEX HEN_prevcall ON HEN (prevcall COLLATE NOCASE) WHERE prevcall <> '';

-- How recent each table's data is: the newest grant date its imports read (yyyy-mm-dd).
CREATE TABLE licence_data (
  tablename   TEXT PRIMARY KEY COLLATE NOCASE,
  newest      TEXT
);

PRAGMA user_version = 3;
