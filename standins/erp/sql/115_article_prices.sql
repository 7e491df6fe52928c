-- Rows that hang off an article for its sale: its prices in the sales price
-- lists and its groups of point-of-sale extras.

-- One row per list, article and variant (DESGLOSE_ NULL for the article
-- itself), with the price without tax (PTV) and with tax (PTVS).

CREATE TABLE TARIFARTLIN (
  TARIFART_  VARCHAR(10) NOT NULL,
  ARTICULO_  VARCHAR(14) NOT NULL,
  DESGLOSE_  INTEGER,
  PTV        DOUBLE PRECISION DEFAULT 0,
  PTVS       DOUBLE PRECISION DEFAULT 0
);
CREATE INDEX IDX_TARIFARTLIN ON TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_);

-- The groups of point-of-sale extras an article offers, in the article's
-- order; MINEXTRAS and MAXEXTRAS are NULL when the group's own MINIMO and
-- MAXIMO apply.
CREATE TABLE ARTGRUPOEXTRA (
  GRUPOEXTRA_ VARCHAR(8)  NOT NULL,
  ARTICULO_   VARCHAR(14) NOT NULL,
  ORDENEXTRA  INTEGER,
  MINEXTRAS   INTEGER,
  MAXEXTRAS   INTEGER,
  CONSTRAINT PK_ARTGRUPOEXTRA PRIMARY KEY (GRUPOEXTRA_, ARTICULO_)
);
