#include "library/security_scope.h"
