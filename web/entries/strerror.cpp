// The texts that strerror gives for the errors a file can fail to open with, as the native build's C library
// words them, so that springbox's warnings read the same in the browser. The browser's C library words
// these differently; every other number keeps its own text. Linked with -Wl,--wrap=strerror.
#include <cerrno>

extern "C" char* __real_strerror(int number);

extern "C" char* __wrap_strerror(int number) {
    switch (number) {
    case ENAMETOOLONG:
        return const_cast<char*>("File name too long");
    case EIO:
        return const_cast<char*>("Input/output error");
    case ENOMEM:
        return const_cast<char*>("Cannot allocate memory");
    case EMFILE:
        return const_cast<char*>("Too many open files");
    case ELOOP:
        return const_cast<char*>("Too many levels of symbolic links");
    case EBUSY:
        return const_cast<char*>("Device or resource busy");
    case EOVERFLOW:
        return const_cast<char*>("Value too large for defined data type");
    case EDQUOT:
        return const_cast<char*>("Disk quota exceeded");
    case EXDEV:
        return const_cast<char*>("Invalid cross-device link");
    case ESPIPE:
        return const_cast<char*>("Illegal seek");
    default:
        return __real_strerror(number);
    }
}
