#pragma once

#include <QString>

namespace QuilletTest {

// A library as a user with many snippets has it, made through the library's own classes: 200
// folders, texts of 50 to 400 characters, a quarter of them formatted, every snippet with a
// title and an abbreviation ("ab<n>", and "zq<n>" for every thousandth, free of any ending of
// another). Written to `storeFile`; answers whether it was saved.
struct ScaleLibrary {
    int snippets = 1000;
    int folders = 200;

    bool make(const QString& storeFile, QString* error) const;
    static QString abbreviation(int index);
};

} // namespace QuilletTest
