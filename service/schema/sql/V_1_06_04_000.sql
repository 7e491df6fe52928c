/* A change of a VAT type's percentage moves the net price of every article
   of that type whose ERP price includes VAT, and so the impact of each of
   its combinations: the type's linked articles and combinations are marked
   for sending again. Every row takes a new record version, also when it is
   pending already, as the article triggers do, so a send that read the row
   before the change cannot mark it synchronised. Any other change of the
   type moves no price and marks nothing. */

SET TERM ^ ;

CREATE OR ALTER TRIGGER UPDATE_IVA_PS_SINCRONIZADO FOR IVA
ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (NEW.IVA IS DISTINCT FROM OLD.IVA) THEN
  BEGIN
    UPDATE PS_ARTICULO SET PS_SINC = 'N'
     WHERE ARTICULO_ IN (SELECT A.ARTICULO_ FROM ARTICULO A WHERE A.IVA_ = NEW.IVA_);
    UPDATE PS_COMBINACION SET PS_SINC = 'N'
     WHERE ID_COMBINACION IS NOT NULL
       AND ARTICULO_ IN (SELECT A.ARTICULO_ FROM ARTICULO A WHERE A.IVA_ = NEW.IVA_);
    POST_EVENT 'REFRESH_ART_PS';
    POST_EVENT 'REFRESH_COMB_PS';
  END
END^

SET TERM ; ^

COMMIT;
UPDATE PS_APP_VERSION SET V_MAYOR=1, V_MENOR=6, V_RELEASE=4, V_COMPILACION=0;
COMMIT;
