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
  expires     VARCHAR(10)
);
-- Serves the exact, case-insensitive call-sign look-up.
CREATE INDEX GEN_callsign ON GEN (callsign COLLATE NOCASE);

-- amateur licensees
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
  expires     VARCHAR(10)
);
-- Serves the exact, case-insensitive call-sign look-up.
CREATE INDEX HEN_callsign ON HEN (callsign COLLATE NOCASE);

PRAGMA user_version = 2;
