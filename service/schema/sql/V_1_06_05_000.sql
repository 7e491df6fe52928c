/* A fixed-price offer goes to the shop as a net price: the offer's price
   without its article's VAT when the ERP's prices include VAT. A change of a
   VAT type's percentage therefore also marks the linked specific prices of
   that type's articles whose offer has a fixed price (OFERTA_DTO.PRECIO above
   0); a percentage offer (PRECIO 0, DTO above 0) moves with no VAT and stays
   as it is. The articles and combinations are marked as before, every row
   with a new record version also when it is pending already.

   Pictures posted to the shop whose answer has not come back: the shop
   product, the file name, and the highest image id that the shop held for the
   product before the post (0: none). The next attempt of that picture, by the
   service or by the panel, after a restart too, links the image that the
   shop took from it (the lowest id above that one that no link row names) in
   place of posting the picture a second time. A row goes when the shop's
   answer arrives, and with its product's link. */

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
    UPDATE PS_PRECIOESPECIFICO SET PS_SINC = 'N'
     WHERE ID_SPECIFIC_PRICE IS NOT NULL
       AND ARTICULO_ IN (SELECT A.ARTICULO_ FROM ARTICULO A WHERE A.IVA_ = NEW.IVA_)
       AND OFERTA_ IN (SELECT O.OFERTA_ FROM OFERTA_DTO O WHERE O.PRECIO > 0);
    POST_EVENT 'REFRESH_ART_PS';
    POST_EVENT 'REFRESH_COMB_PS';
  END
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PS_IMAGEN_ENVIO')) THEN
  BEGIN
    EXECUTE STATEMENT 'CREATE TABLE PS_IMAGEN_ENVIO (
      ID_PRODUCT INTEGER NOT NULL,
      NOMBRE_IMAGEN VARCHAR(150) NOT NULL,
      ULTIMA_IMAGEN INTEGER NOT NULL,
      CONSTRAINT PK_PS_IMAGEN_ENVIO PRIMARY KEY (ID_PRODUCT, NOMBRE_IMAGEN))';
    EXECUTE STATEMENT 'GRANT DELETE, INSERT, REFERENCES, SELECT, UPDATE ON PS_IMAGEN_ENVIO TO SYSDBA WITH GRANT OPTION';
  END
END^

COMMIT^

CREATE OR ALTER TRIGGER DELETE_PS_IMAGEN_ENVIO FOR PS_ARTICULO
ACTIVE AFTER UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (DELETING OR NEW.ID_PRODUCT IS DISTINCT FROM OLD.ID_PRODUCT) THEN
    DELETE FROM PS_IMAGEN_ENVIO WHERE ID_PRODUCT = OLD.ID_PRODUCT;
END^

SET TERM ; ^

COMMIT;
UPDATE PS_APP_VERSION SET V_MAYOR=1, V_MENOR=6, V_RELEASE=5, V_COMPILACION=0;
COMMIT;
