// The answer to an exception in flight at an entry point or a thread body, with its log line.
#include "runtime/UnexpectedException.h"

#include <exception>
#include <new>
#include <string>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"

namespace {

// The type's readable name where the compiler can give it, else its stored name.
std::string TypeName(const std::type_info& type) {
#if defined(__GNUC__)
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (readable != nullptr) {
        std::string name = readable;
        std::free(readable);
        return name;
    }
#endif
    return type.name();
}

LONG Logged(const char* where, const std::exception& error, LONG answer) {
    DriverLogPrintf("%s: exception %s: %s, answered %d", where != nullptr ? where : "",
                    TypeName(typeid(error)).c_str(), error.what(), static_cast<int>(answer));
    return answer;
}

}  // namespace

LONG SDKAnswerCurrentException(const char* where) noexcept {
    try {
        try {
            throw;
        } catch (LONG code) {
            return code;
        } catch (const tovex::base::SizeOverflow& error) {
            return Logged(where, error, SDKSizeError);
        } catch (const std::bad_alloc& error) {
            return Logged(where, error, PIX_ERR_NOMEM);
        } catch (const std::exception& error) {
            return Logged(where, error, PIX_ERR_SOFTWARE);
        } catch (...) {
            DriverLogPrintf("%s: exception of an unknown type, answered %d",
                            where != nullptr ? where : "", static_cast<int>(PIX_ERR_SOFTWARE));
            return PIX_ERR_SOFTWARE;
        }
    } catch (...) {
        // The log itself failed (no memory for the line): the answer stands without it.
        return PIX_ERR_SOFTWARE;
    }
}
