#include "business/catalogue/Articulo.h"
