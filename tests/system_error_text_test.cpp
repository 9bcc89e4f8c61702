// The program's own texts for system errors, by category, and the system's text for the rest.
#include "base/system_error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(SystemErrorText, ErrnoValuesInEveryCategoryThatCarriesThem) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "nie ma takiego pliku ani folderu"},
        {EACCES, "brak dostępu"},
        {EPERM, "brak dostępu"},
        {EROFS, "system plików jest tylko do odczytu"},
        {ENOSPC, "brak miejsca na dysku"},
#ifdef EDQUOT
        {EDQUOT, "przekroczono przydział miejsca na dysku"},
#endif
        {EISDIR, "to jest folder, a nie plik"},
        {ENOTDIR, "część ścieżki nie jest folderem"},
        {ENAMETOOLONG, "nazwa lub ścieżka jest za długa"},
        {EMFILE, "za dużo otwartych plików"},
        {ENFILE, "za dużo otwartych plików"},
        {EIO, "błąd wejścia/wyjścia"},
        {EFBIG, "plik jest za duży"},
        {EMLINK, "za dużo dowiązań"},
        {EBUSY, "urządzenie lub zasób jest zajęty"},
        // What the programs' own calls can meet besides: a closed standard stream, a socket
        // given as a file, a reader that went away, a pipe where a file was expected.
        {EBADF, "plik lub strumień nie jest otwarty"},
        {ENXIO, "nie da się tego otworzyć jak pliku (gniazdo lub brak urządzenia)"},
        {ENODEV, "nie ma takiego urządzenia"},
        {EPIPE, "odbiorca zamknął potok"},
        {ESPIPE, "to potok lub gniazdo, a nie zwykły plik"},
        {EXDEV, "pliki leżą w różnych systemach plików"},
        {ENOTEMPTY, "folder nie jest pusty"},
        {EINVAL, "tej operacji nie można wykonać na tym pliku"},
        {EINTR, "przerwano działanie"},
        {EAGAIN, "zasób jest chwilowo niedostępny"},
        {EOPNOTSUPP, "system plików nie obsługuje tej operacji"},
        {ENOTSUP, "system plików nie obsługuje tej operacji"},
        {ENOSYS, "system plików nie obsługuje tej operacji"},
        {ETXTBSY, "plik jest używany przez inny program"},
        {EOVERFLOW, "plik jest za duży"},
#ifdef ESTALE
        {ESTALE, "plik w folderze sieciowym jest już nieaktualny"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(base::errno_text(c.error), c.text);
        EXPECT_EQ(base::system_error_text({c.error, std::generic_category()}), c.text);
        EXPECT_EQ(base::system_error_text(std::make_error_code(static_cast<std::errc>(c.error))),
                  c.text);
#ifndef _WIN32
        // std::filesystem reports errno in the system category on POSIX.
        EXPECT_EQ(base::system_error_text({c.error, std::system_category()}), c.text);
#endif
    }
    // A failed call that set no errno still says something.
    EXPECT_EQ(base::errno_text(0), "błąd wejścia/wyjścia");
}

TEST(SystemErrorText, AnythingElseKeepsTheSystemsOwnText) {
    EXPECT_EQ(base::errno_text(EDOM), std::generic_category().message(EDOM));
    EXPECT_FALSE(base::errno_text(EDOM).empty());
    // Another category's value that happens to equal a mapped errno is not taken for it.
    const std::error_code stream = std::make_error_code(std::io_errc::stream);
    ASSERT_EQ(stream.value(), 1);  // EPERM's number
    EXPECT_EQ(base::system_error_text(stream), stream.message());
}

#ifdef _WIN32
TEST(SystemErrorText, WindowsCodesInTheSystemCategory) {
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "nie ma takiego pliku ani folderu"},
        {ERROR_PATH_NOT_FOUND, "nie ma takiego pliku ani folderu"},
        {ERROR_ACCESS_DENIED, "brak dostępu"},
        {ERROR_WRITE_PROTECT, "nośnik jest chroniony przed zapisem"},
        {ERROR_DISK_FULL, "brak miejsca na dysku"},
        {ERROR_HANDLE_DISK_FULL, "brak miejsca na dysku"},
        {ERROR_FILENAME_EXCED_RANGE, "nazwa lub ścieżka jest za długa"},
        {ERROR_TOO_MANY_OPEN_FILES, "za dużo otwartych plików"},
        {ERROR_SHARING_VIOLATION, "plik jest używany przez inny program"},
        {ERROR_LOCK_VIOLATION, "plik jest zablokowany przez inny program"},
        {ERROR_DIRECTORY, "część ścieżki nie jest folderem"},
        {ERROR_BUSY, "urządzenie lub zasób jest zajęty"},
        {ERROR_INVALID_HANDLE, "plik lub strumień nie jest otwarty"},
        {ERROR_BROKEN_PIPE, "odbiorca zamknął potok"},
        {ERROR_NO_DATA, "odbiorca zamknął potok"},
        {ERROR_SEEK_ON_DEVICE, "to potok lub gniazdo, a nie zwykły plik"},
        {ERROR_NOT_SAME_DEVICE, "pliki leżą w różnych systemach plików"},
        {ERROR_DIR_NOT_EMPTY, "folder nie jest pusty"},
        {ERROR_NOT_SUPPORTED, "system plików nie obsługuje tej operacji"},
        {ERROR_INVALID_PARAMETER, "tej operacji nie można wykonać na tym pliku"},
        {ERROR_NOT_READY, "nie ma takiego urządzenia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(base::system_error_text({static_cast<int>(c.code), std::system_category()}),
                  c.text);
    }
    // Win32 numbers are not errno numbers: ERROR_ACCESS_DENIED is 5, EIO's number.
    EXPECT_EQ(base::system_error_text({EIO, std::generic_category()}), "błąd wejścia/wyjścia");
    // The rest: the system's own sentence, without its line end and full stop.
    const std::string own =
        base::system_error_text({ERROR_INVALID_FUNCTION, std::system_category()});
    EXPECT_FALSE(own.empty());
    EXPECT_NE(own.back(), '\n');
    EXPECT_NE(own.back(), '.');
}
#endif

}  // namespace
