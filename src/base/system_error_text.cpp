// The table of the program's own texts for system errors: errno values everywhere, GetLastError
// codes on Windows.
#include "base/system_error_text.hpp"

#include <cerrno>

#include "base/language.hpp"

#ifdef _WIN32
#include <windows.h>
// Windows' own number; MinGW's headers lack the name.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#endif

namespace base {

namespace {

constexpr const char* NOT_FOUND = tr_mark("nie ma takiego pliku ani folderu");
constexpr const char* DENIED = tr_mark("brak dostępu");
constexpr const char* READ_ONLY = tr_mark("system plików jest tylko do odczytu");
constexpr const char* NO_SPACE = tr_mark("brak miejsca na dysku");
constexpr const char* QUOTA = tr_mark("przekroczono przydział miejsca na dysku");
constexpr const char* IS_FOLDER = tr_mark("to jest folder, a nie plik");
constexpr const char* NOT_FOLDER = tr_mark("część ścieżki nie jest folderem");
constexpr const char* NAME_TOO_LONG = tr_mark("nazwa lub ścieżka jest za długa");
constexpr const char* TOO_MANY_OPEN = tr_mark("za dużo otwartych plików");
constexpr const char* IO_ERROR = tr_mark("błąd wejścia/wyjścia");
constexpr const char* FILE_TOO_LARGE = tr_mark("plik jest za duży");
constexpr const char* TOO_MANY_LINKS = tr_mark("za dużo dowiązań");
constexpr const char* LINK_LOOP = tr_mark("za dużo dowiązań symbolicznych w ścieżce");
constexpr const char* BUSY = tr_mark("urządzenie lub zasób jest zajęty");
constexpr const char* EXISTS = tr_mark("plik już istnieje");
constexpr const char* NO_MEMORY = tr_mark("za mało pamięci");
constexpr const char* NOT_OPEN = tr_mark("plik lub strumień nie jest otwarty");
constexpr const char* NOT_A_FILE =
    tr_mark("nie da się tego otworzyć jak pliku (gniazdo lub brak urządzenia)");
constexpr const char* NO_DEVICE = tr_mark("nie ma takiego urządzenia");
constexpr const char* PIPE_CLOSED = tr_mark("odbiorca zamknął potok");
constexpr const char* NOT_SEEKABLE = tr_mark("to potok lub gniazdo, a nie zwykły plik");
constexpr const char* OTHER_FILE_SYSTEM = tr_mark("pliki leżą w różnych systemach plików");
constexpr const char* FOLDER_NOT_EMPTY = tr_mark("folder nie jest pusty");
constexpr const char* NOT_SUPPORTED = tr_mark("system plików nie obsługuje tej operacji");
constexpr const char* NOT_FOR_THIS_FILE = tr_mark("tej operacji nie można wykonać na tym pliku");
constexpr const char* INTERRUPTED = tr_mark("przerwano działanie");
constexpr const char* TRY_LATER = tr_mark("zasób jest chwilowo niedostępny");
constexpr const char* IN_USE = tr_mark("plik jest używany przez inny program");
constexpr const char* STALE = tr_mark("plik w folderze sieciowym jest już nieaktualny");

// The rarer errno values, some of which share a number on one system and not on another, so
// they cannot all be cases of one switch.
struct ErrnoText {
    int error;
    const char* text;
};
constexpr ErrnoText MORE_ERRNO[] = {
    {EBADF, NOT_OPEN},
    {ENXIO, NOT_A_FILE},
    {ENODEV, NO_DEVICE},
    {EPIPE, PIPE_CLOSED},
    {ESPIPE, NOT_SEEKABLE},
    {EXDEV, OTHER_FILE_SYSTEM},
    {ENOTEMPTY, FOLDER_NOT_EMPTY},
    {EINVAL, NOT_FOR_THIS_FILE},
    {EINTR, INTERRUPTED},
    {EAGAIN, TRY_LATER},
#ifdef EWOULDBLOCK
    {EWOULDBLOCK, TRY_LATER},
#endif
#ifdef EOPNOTSUPP
    {EOPNOTSUPP, NOT_SUPPORTED},
#endif
#ifdef ENOTSUP
    {ENOTSUP, NOT_SUPPORTED},
#endif
    {ENOSYS, NOT_SUPPORTED},
#ifdef ETXTBSY
    {ETXTBSY, IN_USE},
#endif
#ifdef EOVERFLOW
    {EOVERFLOW, FILE_TOO_LARGE},
#endif
#ifdef ESTALE
    {ESTALE, STALE},
#endif
#ifdef EDQUOT
    {EDQUOT, QUOTA},
#endif
};

const char* errno_entry(int error) {
    switch (static_cast<std::errc>(error)) {
        case std::errc::no_such_file_or_directory:
            return NOT_FOUND;
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
            return DENIED;
        case std::errc::read_only_file_system:
            return READ_ONLY;
        case std::errc::no_space_on_device:
            return NO_SPACE;
        case std::errc::is_a_directory:
            return IS_FOLDER;
        case std::errc::not_a_directory:
            return NOT_FOLDER;
        case std::errc::filename_too_long:
            return NAME_TOO_LONG;
        case std::errc::too_many_files_open:
        case std::errc::too_many_files_open_in_system:
            return TOO_MANY_OPEN;
        case std::errc::io_error:
            return IO_ERROR;
        case std::errc::file_too_large:
            return FILE_TOO_LARGE;
        case std::errc::too_many_links:
            return TOO_MANY_LINKS;
        case std::errc::too_many_symbolic_link_levels:
            return LINK_LOOP;
        case std::errc::device_or_resource_busy:
            return BUSY;
        case std::errc::file_exists:
            return EXISTS;
        case std::errc::not_enough_memory:
            return NO_MEMORY;
        default:
            break;
    }
    for (const ErrnoText& entry : MORE_ERRNO) {
        if (entry.error == error) {
            return entry.text;
        }
    }
    return nullptr;
}

#ifdef _WIN32
const char* win32_entry(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return NOT_FOUND;
        case ERROR_ACCESS_DENIED:
            return DENIED;
        case ERROR_WRITE_PROTECT:
            return tr_mark("nośnik jest chroniony przed zapisem");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return NO_SPACE;
        case ERROR_DISK_QUOTA_EXCEEDED:
            return QUOTA;
        case ERROR_DIRECTORY:
            return NOT_FOLDER;
        case ERROR_FILENAME_EXCED_RANGE:
            return NAME_TOO_LONG;
        case ERROR_TOO_MANY_OPEN_FILES:
            return TOO_MANY_OPEN;
        case ERROR_SHARING_VIOLATION:
            return IN_USE;
        case ERROR_LOCK_VIOLATION:
            return tr_mark("plik jest zablokowany przez inny program");
        case ERROR_IO_DEVICE:
            return IO_ERROR;
        case ERROR_FILE_TOO_LARGE:
            return FILE_TOO_LARGE;
        case ERROR_TOO_MANY_LINKS:
            return TOO_MANY_LINKS;
        case ERROR_CANT_RESOLVE_FILENAME:
            return LINK_LOOP;
        case ERROR_BUSY:
            return BUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EXISTS;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return NO_MEMORY;
        case ERROR_INVALID_HANDLE:
            return NOT_OPEN;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:  // the pipe is being closed
            return PIPE_CLOSED;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return NOT_SEEKABLE;
        case ERROR_NOT_SAME_DEVICE:
            return OTHER_FILE_SYSTEM;
        case ERROR_DIR_NOT_EMPTY:
            return FOLDER_NOT_EMPTY;
        case ERROR_NOT_SUPPORTED:
            return NOT_SUPPORTED;
        case ERROR_INVALID_PARAMETER:
            return NOT_FOR_THIS_FILE;
        case ERROR_OPERATION_ABORTED:
            return INTERRUPTED;
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
            return NO_DEVICE;
        default:
            return nullptr;
    }
}
#endif

// The system's own sentence, fitted to follow a colon like ours.
std::string own_text(const std::error_code& ec) {
    std::string text = ec.message();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string system_error_text(std::error_code ec) {
    const char* ours = nullptr;
    if (ec.category() == std::generic_category()) {
        ours = errno_entry(ec.value());
    } else if (ec.category() == std::system_category()) {
#ifdef _WIN32
        ours = win32_entry(ec.value());
#else
        ours = errno_entry(ec.value());
#endif
    }
    // Looked up here, so the table keeps the Polish keys.
    return ours != nullptr ? std::string(tr(ours)) : own_text(ec);
}

std::string errno_text(int error) {
    return system_error_text(errno_code(error));
}

std::error_code errno_code(int error) {
    return {error != 0 ? error : EIO, std::generic_category()};
}

}  // namespace base
