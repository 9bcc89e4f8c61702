"""The Windows release's own texts in Polish, the key of their translations in po/*.po: the
installer's strings and the README of the zip and the installed folder, one paragraph a text.
scripts/extract_texts.sh extracts them with the programs' texts; cmake/windows_texts.py writes
them out in every language. {version} is the version, {folder} the installed folder."""


def _(polish):
    return polish


# The installer's LangStrings, by name.
INSTALLER = {
    "LQ_CLOSE_FIRST": _(
        "Lumenquill jest uruchomiony, więc jego plików nie można teraz zmienić. Zamknij okno "
        "programu Lumenquill (i lumenquill-cli, jeśli działa), a potem kliknij „Ponów”."),
    # The CLI is not put on the user's PATH: a Start-menu console has its folder on its own.
    "LQ_CONSOLE_LINK": _("Lumenquill — wiersz poleceń"),
    "LQ_FINISH_TEXT": _(
        "Lumenquill {version} jest zainstalowany.\n"
        "\n"
        "Program wiersza poleceń lumenquill-cli.exe jest w folderze:\n"
        "{folder}\n"
        "Skrót „Lumenquill — wiersz poleceń” w menu Start otwiera konsolę, w której działa."),
}

# The README, paragraph by paragraph; its lines are laid out for Notepad, under 95 columns.
README = [
    _("Lumenquill {version} dla Windows"),
    _("Lumenquill ukrywa wiadomość tekstową w pikselach obrazu (PNG, BMP, JPEG), zapisuje nowy\n"
      "plik PNG, który wygląda tak samo, i odczytuje z niego wiadomość, także zabezpieczoną hasłem."),
    _("Który program uruchomić\n"
      "  lumenquill.exe      program okienkowy: uruchom go dwukrotnym kliknięciem.\n"
      "  lumenquill-cli.exe  program wiersza poleceń, do skryptów i wsadowej pracy; uruchamia się\n"
      "                      go w oknie terminala (cmd, PowerShell), nie dwukrotnym kliknięciem.\n"
      "                      Przykład, który ukrywa tekst z list.txt w zdjecie.jpg i zapisuje\n"
      "                      zdjecie_lumenquill.png obok:\n"
      "                        lumenquill-cli.exe hide zdjecie.jpg list.txt\n"
      "                      Pomoc: lumenquill-cli.exe --help\n"
      "                      Hasło z potoku w cmd: „echo hasło | …” przekazuje też spację stojącą\n"
      "                      przed „|”; pisz „echo hasło| …” albo wpisz hasło, gdy program o nie\n"
      "                      zapyta. Polskie litery z potoku: w cmd najpierw „chcp 65001”, w\n"
      "                      PowerShell najpierw\n"
      "                        $OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
      "                      Tekst z potoku, który nie jest w UTF-8, jest odrzucany; plik z\n"
      "                      tekstem można też podać wprost albo przez „< wiadomość.txt”."),
    _("Wymagania\n"
      "  Windows 10 lub nowszy, 64-bitowy, karta graficzna ze sterownikiem OpenGL 3.0."),
    _("Licencje\n"
      "  LICENSE.txt  licencja Lumenquill (MIT)\n"
      "  NOTICE.txt   podziękowania i informacje, których wymagają licencje użytych bibliotek\n"
      "  licences\\    pełne teksty licencji bibliotek i krojów pisma wbudowanych w programy"),
]
