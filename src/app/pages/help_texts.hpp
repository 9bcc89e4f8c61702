// Fixed texts of the two help pages, in Polish, the key of their translations. Each text is one
// label without line feeds: lines break only where the page wraps them.
#pragma once

#include <array>
#include <string_view>

#include "base/language.hpp"

namespace app::help_texts {

// One headed paragraph of a help page. Both views refer to string literals, which live for the
// whole program, so a Section never dangles. The texts are translation keys marked with
// base::tr_mark and are looked up with base::tr only when drawn.
struct Section {
    std::string_view heading;
    std::string_view paragraph;
};

// An intro plus exactly four sections. Since std::array fixes the count, a fifth initializer fails
// to compile. A missing one is value-initialized instead, leaving a section whose heading and
// paragraph are empty views.
struct Page {
    std::string_view intro;
    std::array<Section, 4> sections;
};

// Same text as the section label given to this page in main_window.cpp's page table. The two are
// separate literals of one translation key, so an edit to one must be repeated in the other.
inline constexpr std::string_view kHowItWorksTitle =
    base::tr_mark("Architektura i mechanizmy bezpieczeństwa");
inline constexpr std::string_view kInstructionsTitle = base::tr_mark("Instrukcja użytkownika");

// Built at compile time. The outer braces initialize the std::array and the inner ones its
// built-in array. Adjacent literals are joined by the compiler into one label, so each piece must
// keep its trailing space, as in "0–255 " followed by "(8 bitów)"; dropping it fuses two words.
inline constexpr Page kHowItWorks{
    base::tr_mark(
        "Steganografia polega na ukrywaniu faktu istnienia samej wiadomości poprzez niewidoczną "
        "modyfikację nośnika (obrazu)."),
    {{
        {base::tr_mark("1. Metoda LSB RGB (Least Significant Bit)"),
         base::tr_mark(
             "Każdy piksel obrazu składa się z 3 kanałów barwnych: Czerwonego, Zielonego i "
             "Niebieskiego (oraz kanału Alfa). Wartość każdego kanału mieści się w przedziale "
             "0–255 "
             "(8 bitów). Lumenquill modyfikuje jedynie najmłodszy bit (LSB) każdego z kanałów RGB "
             "(w "
             "kolejności B, G, R). Zmiana wartości składowej o 1 jest całkowicie niedostrzegalna "
             "dla "
             "ludzkiego oka.")},
        {base::tr_mark("2. Ochrona przezroczystości (Kanał Alfa)"),
         base::tr_mark(
             "W obrazach z przezroczystością (np. PNG z kanałem alfa), piksele o wartości alfa "
             "innej "
             "niż 255 (półprzezroczyste lub w pełni przezroczyste) są celowo omijane podczas "
             "zapisu, "
             "odczytu oraz obliczania pojemności. Gwarantuje to brak artefaktów wizualnych i "
             "uniemożliwia zniszczenie danych przez kompresor PNG.")},
        {base::tr_mark("3. Szyfrowanie kryptograficzne AES-256-GCM"),
         base::tr_mark(
             "Opcjonalne zabezpieczenie hasłem wykorzystuje zaawansowany algorytm "
             "PBKDF2-HMAC-SHA-256 "
             "z 600 000 iteracji i losową 16-bajtową solą do wyprowadzenia 256-bitowego klucza. "
             "Szyfrowanie odbywa się w trybie uwierzytelnionym AES-256-GCM z 12-bajtowym losowym "
             "nonce "
             "i 16-bajtowym tagiem integralności.")},
        {base::tr_mark("4. Format pakietu STEG i weryfikacja integralności CRC-32"),
         base::tr_mark(
             "Każda wiadomość poprzedzona jest 14-bajtowym nagłówkiem zawierającym sygnaturę "
             "„STEG”, "
             "numer wersji (1 dla tekstu jawnego, 2 dla szyfrowanego), flagi, zadeklarowaną "
             "długość "
             "tekstu oraz sumę kontrolną CRC-32. Umożliwia to natychmiastowe wykrycie obecności "
             "wiadomości oraz weryfikację poprawności odczytu.")},
    }},
};

// The tab names quoted in the steps („Kodowanie”, „Tekst do zakodowania”, „Dekodowanie”, „Tekst
// zdekodowany”) repeat titles from main_window.cpp's page table as separate literals. Renaming a
// tab there leaves these steps pointing at the old name.
inline constexpr Page kInstructions{
    base::tr_mark(
        "Program Lumenquill pozwala na bezpieczne ukrywanie wiadomości tekstowych w plikach "
        "graficznych oraz ich późniejszy odczyt."),
    {{
        {base::tr_mark("Krok 1: Wybór obrazu do ukrycia danych"),
         base::tr_mark(
             "Przejdź do zakładki „Kodowanie” i kliknij przycisk „załaduj obraz”. Wybierz plik "
             "graficzny w formacie PNG, BMP lub JPG. Program automatycznie obliczy pojemność "
             "obrazu.")},
        {base::tr_mark("Krok 2: Przygotowanie tekstu"),
         base::tr_mark(
             "Przejdź do zakładki „Tekst do zakodowania”. Wpisz lub wklej treść wiadomości, albo "
             "kliknij „załaduj tekst”, aby wczytać zawartość pliku tekstowego.")},
        {base::tr_mark("Krok 3: Ukrycie i opcjonalne szyfrowanie hasłem"),
         base::tr_mark("Wróć do zakładki „Kodowanie”. Jeśli chcesz zabezpieczyć wiadomość hasłem, "
                       "zaznacz opcję "
                       "„użyj hasła” i wpisz hasło. Następnie kliknij przycisk „Zaszyfruj”. "
                       "Program utworzy nowy "
                       "plik z przyrostkiem „_lumenquill.png” w katalogu obrazu źródłowego.")},
        {base::tr_mark("Krok 4: Odczyt ukrytej wiadomości"),
         base::tr_mark(
             "Przejdź do zakładki „Dekodowanie” i załaduj wcześniej przygotowany obraz. Jeśli "
             "wiadomość nie była zabezpieczona hasłem, tekst pojawi się od razu w zakładce „Tekst "
             "zdekodowany”. Jeśli wiadomość była zaszyfrowana, program poprosi o podanie hasła i "
             "kliknięcie „Odszyfruj”.")},
    }},
};

}  // namespace app::help_texts
