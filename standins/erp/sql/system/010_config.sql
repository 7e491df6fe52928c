-- System database of the ERP (ORDALISERP.SISTEMA.FDB): its system-wide
-- options, in the same form as the company database's CONFIG table.
CREATE TABLE CONFIG (
  SECTION     VARCHAR(60)   NOT NULL,
  OPTIONNAME  VARCHAR(100)  NOT NULL,
  OPTIONVALUE VARCHAR(2000),
  CONSTRAINT PK_CONFIG PRIMARY KEY (SECTION, OPTIONNAME)
);
