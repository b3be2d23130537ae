// Compiled only to check, at build time, that every value of the status
// table is the value of its macro in the public headers.
#include "status_table_check.h"
