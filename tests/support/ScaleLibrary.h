#pragma once

#include <QProcessEnvironment>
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
    // The text of the snippet (formatted ones hold it with a bold start).
    static QString text(int index);
    // Makes `home` a user's folders with a copy of the store and abbreviations and automatic
    // pasting on; `migrated` says whether the titles had their one-time migration. Answers the
    // XDG variables that point the program there.
    static QProcessEnvironment installCopy(const QString& storeFile, const QString& home, bool migrated);
};

} // namespace QuilletTest
