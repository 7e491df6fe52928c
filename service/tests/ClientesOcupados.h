// Test data of the service's customer imports: every customer code of the
// service's range (1 to 9999) taken.
#pragma once

namespace qv::service::testing {

// Inserts a customer at every free code from 1 to 9999.
inline constexpr const char* kOcuparCodigosDeCliente =
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) WITH D AS (SELECT 0 AS X FROM RDB$DATABASE UNION ALL SELECT 1 FROM "
    "RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM "
    "RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM "
    "RDB$DATABASE UNION ALL SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE), N AS (SELECT A.X * 1000 "
    "+ B.X * 100 + C.X * 10 + E.X AS N FROM D A, D B, D C, D E) SELECT N, 'Ocupado' FROM N WHERE N BETWEEN 1 AND 9999 "
    "AND NOT EXISTS (SELECT 1 FROM CLIENTE X WHERE X.CLIENTE_ = N.N)";

}  // namespace qv::service::testing
