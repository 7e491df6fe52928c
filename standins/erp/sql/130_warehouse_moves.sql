-- Stock movements of articles in warehouses. The ERP gathers every document
-- line that moves stock into the view VIEW_MOVIMIENTOS_ES; here the view
-- stands over one plain table of movements that tests and demo data fill
-- directly. ES is 'E' for an entry and 'S' for an exit; STOCKADO is 'S' when
-- the movement has been applied to the stock; DESGLOSE is the variant number
-- (0 for the article without variant).

CREATE TABLE MOVIMIENTOS_ES_STANDIN (
  ID        INTEGER NOT NULL,
  ART       VARCHAR(14) NOT NULL,
  ALMACEN_  VARCHAR(3)  NOT NULL,
  DESGLOSE  INTEGER DEFAULT 0,
  ES        CHAR(1) NOT NULL,
  FECHA     DATE,
  STOCKADO  CHAR(1) DEFAULT 'S',
  CANTIDAD  DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT PK_MOVIMIENTOS_ES_STANDIN PRIMARY KEY (ID)
);
CREATE INDEX IDX_MOVIMIENTOS_ES_ART ON MOVIMIENTOS_ES_STANDIN (ART, ALMACEN_);

CREATE VIEW VIEW_MOVIMIENTOS_ES (ART, ALMACEN_, DESGLOSE, ES, FECHA, STOCKADO, CANTIDAD) AS
  SELECT ART, ALMACEN_, DESGLOSE, ES, FECHA, STOCKADO, CANTIDAD
  FROM MOVIMIENTOS_ES_STANDIN;
