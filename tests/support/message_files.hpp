// Message files both programs are given, and what each must make of them: the same text, or the
// same refusal in the same words.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct MessageFileCase {
    std::string name;
    std::string bytes;
    std::string text;     // the message, when the file is taken
    std::string refusal;  // the reason, when it is not
};

inline std::vector<MessageFileCase> message_file_cases() {
    using namespace std::string_literals;
    return {
        {"polski.txt", "Zażółć gęślą jaźń", "Zażółć gęślą jaźń", ""},
        {"ansi.txt", "Za\xBF\xF3\xB3\xE6", "Zażółć", ""},
        // ASCII in UTF-16 without a mark is valid UTF-8 as well, one NUL a character.
        {"hello-le.txt", "H\0e\0l\0l\0o\0"s, "Hello", ""},
        {"hello-be.txt", "\0H\0e\0l\0l\0o"s, "Hello", ""},
        // Starts as a bitmap's signature does, but is a text.
        {"auta.txt", "BM i Audi", "BM i Audi", ""},
        {"kot.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "", "Plik zawiera obraz PNG, a nie tekst."},
        {"zdjęcie.txt", "\xFF\xD8\xFF\xE0 JFIF", "", "Plik zawiera obraz JPEG, a nie tekst."},
        {"rysunek.txt", "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0"s, "",
         "Plik zawiera obraz BMP, a nie tekst."},
        {"program.txt",
         "\x7F"
         "ELF\x02\x01\x01\0\0\0"s,
         "", "Plik zawiera dane binarne, a nie tekst."},
        // A NUL past the start of UTF-8 that is not UTF-16 is not looked for.
        {"ogon.txt", std::string(8192, 'a') + "\0b"s, std::string(8192, 'a') + "\0b"s, ""},
    };
}

}  // namespace test_support
