/* One shop element is paired with one ERP element, whatever imports run at
   once: a shop manufacturer with one brand and a shop category with one
   subfamily, each held by a unique key on the shop id as the other link
   tables hold theirs (any number of rows may have no shop id). A second
   import of the same element then waits for the first and finds its
   pairing. The category's older key on the pair of category and subfamily
   stays beside the new one. Rows that the new keys refuse were brought into
   them before this script runs (one pairing kept for each element, told in
   the log). */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                   WHERE RDB$RELATION_NAME = 'PS_MARCA' AND RDB$CONSTRAINT_NAME = 'U_ID_MANUFACTURER')) THEN
    EXECUTE STATEMENT 'ALTER TABLE PS_MARCA ADD CONSTRAINT U_ID_MANUFACTURER UNIQUE (ID_MANUFACTURER)';
END^

COMMIT^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                   WHERE RDB$RELATION_NAME = 'PS_CATEGORIA' AND RDB$CONSTRAINT_NAME = 'U_PS_CATEGORIA_ID')) THEN
    EXECUTE STATEMENT 'ALTER TABLE PS_CATEGORIA ADD CONSTRAINT U_PS_CATEGORIA_ID UNIQUE (ID_CATEGORIA)';
END^

SET TERM ; ^

COMMIT;
UPDATE PS_APP_VERSION SET V_MAYOR=1, V_MENOR=6, V_RELEASE=6, V_COMPILACION=0;
COMMIT;
