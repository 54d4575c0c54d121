// The named ISIS error codes that the class library throws. The framework owns the full list
// with its texts; these guarded definitions let the class library stand on its own below it.
#pragma once

#ifndef PIX_ERR_SOFTWARE
#define PIX_ERR_SOFTWARE (-4433)
#endif
#ifndef PIX_ERR_NOMEM
#define PIX_ERR_NOMEM (-4500)
#endif
