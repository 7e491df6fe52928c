-- ERP options, one row per option (read through a settings storage with the
-- section, key and value fields below; booleans as TRUE/YES/Y, FALSE/NO/N).
CREATE TABLE CONFIG (
  SECTION     VARCHAR(60)   NOT NULL,
  OPTIONNAME  VARCHAR(100)  NOT NULL,
  OPTIONVALUE VARCHAR(2000),
  CONSTRAINT PK_CONFIG PRIMARY KEY (SECTION, OPTIONNAME)
);

-- Schema version of the ERP database: the first row counts.
CREATE TABLE APP_VERSION (
  V_MAYOR       INTEGER,
  V_MENOR       INTEGER,
  V_RELEASE     INTEGER,
  V_COMPILACION INTEGER
);

INSERT INTO APP_VERSION (V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION) VALUES (7, 6, 1, 0);
COMMIT;
