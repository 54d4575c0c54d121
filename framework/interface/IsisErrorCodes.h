// The ISIS error codes: negative 16-bit numbers, thrown as LONG inside the driver and returned
// by ZirAdar. The one list for the framework, the class library and the driver; the texts are
// in the framework's error table.
#pragma once

#include <windows.h>

constexpr LONG PIX_ERR_NOTREADY = -4400;
constexpr LONG PIX_ERR_NOPAGE = -4401;
constexpr LONG PIX_ERR_NO_EXTENDED_ERROR = -4403;
constexpr LONG PIX_ERR_SOFTWARE = -4433;
constexpr LONG PIX_ERR_DEVICE_OPEN = -4437;
constexpr LONG PIX_ERR_BATCHSEP = -4464;
constexpr LONG PIX_ERR_NOMEM = -4500;
constexpr LONG PIX_ERR_PARAM = -4501;
constexpr LONG PIX_ERR_NOTAG = -4502;
constexpr LONG PIX_ERR_NOTFOUND = -4514;
constexpr LONG PIX_ERR_OPEN = -4515;
constexpr LONG PIX_ERR_ENDZONE = -4522;
constexpr LONG PIX_ERR_UNKNOWN = -4523;
constexpr LONG PIX_ERR_CANCEL = -4526;
constexpr LONG PIX_ERR_NODEVICE = -4536;
constexpr LONG PIX_ERR_DRIVERBUSY = -4539;
constexpr LONG PIX_ERR_RESTRICTED = -4587;
constexpr LONG PIX_ERR_UNLOCK = -4629;
