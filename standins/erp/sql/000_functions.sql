-- String functions that the ERP's queries call as if they came from the
-- classic external function library (ib_udf). External functions are off on
-- this server, so they are declared in PSQL with the same results:
--   STRLEN(s)       number of characters of s; a NULL text counts as empty (0).
--   SUBSTR(s, m, n) the characters from position m to position n, both
--                   1-based and inclusive, n cut at the end of s. The result
--                   is the empty text when s is empty or NULL, m or n is
--                   below 1 or NULL, m is above n, or m lies past the end.
-- Positions count characters, not bytes, so multi-byte letters stay whole.

SET TERM ^ ;

CREATE OR ALTER FUNCTION STRLEN (S VARCHAR(8191))
RETURNS INTEGER
AS
BEGIN
  RETURN COALESCE(CHAR_LENGTH(S), 0);
END^

CREATE OR ALTER FUNCTION SUBSTR (S VARCHAR(8191), M SMALLINT, N SMALLINT)
RETURNS VARCHAR(8191)
AS
DECLARE VARIABLE L INTEGER;
BEGIN
  L = COALESCE(CHAR_LENGTH(S), 0);
  IF (L = 0 OR M IS NULL OR N IS NULL OR M < 1 OR N < 1 OR M > N OR M > L) THEN
    RETURN '';
  IF (N > L) THEN
    N = L;
  RETURN SUBSTRING(S FROM M FOR N - M + 1);
END^

SET TERM ; ^
