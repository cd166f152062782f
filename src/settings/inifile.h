#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <QStringList>

// An ini file with the semantics of the classic profile functions: section and
// key names match without regard to case, keys may hold blanks, the first of
// duplicate sections and keys wins, blanks around a value are dropped, lines
// it does not understand are kept byte for byte, and the file is created by
// the first write. Each write is saved at once, and a save replaces the file
// whole or not at all (WriteFileSafely); a save that fails throws
// EFileWriteError("Unable to write to <file>"). Look-ups go through a hash of
// the section and key names, so reading every key of a large file costs no
// more than reading the file.
class IniFile {
public:
    // FromFile reads what the file holds; Empty starts without lines, for a
    // file that is to be written anew.
    enum class Start { FromFile, Empty };

    explicit IniFile(const QString &fileName, Start start = Start::FromFile);

    const QString &fileName() const { return m_fileName; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    // Written with "."; read with the first "." turned into the locale's
    // separator and converted by the locale's rules. Throws EConvertError.
    double readFloat(const QString &section, const QString &key, double def) const;

    // A value or key holding a line break is not written (the key keeps
    // what it held): the format cannot hold one.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // The key names of a section, in file order.
    QStringList readSection(const QString &section) const;
    // Every "key=value" line of a section, in file order.
    QStringList readSectionValues(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // From here until commit(), writes through this object change its lines
    // only (its own reads see them); commit() then saves the file once and
    // throws as a write does. For routines that write a whole record: one
    // disk write, and the file holds all of the record or none of it. What is
    // not committed is dropped with the object.
    void deferSaving() { m_deferred = true; }
    void commit();

    static constexpr int MaxValueLength = 2047;

private:
    friend class IniReadScope;

    struct Line {
        QByteArray raw;
        QString section; // set on a section header line
        QString key;     // set on a key line
        QString value;
        bool isSection = false;
        bool isKey = false;
    };

    static Line parseLine(const QByteArray &raw);
    // Builds the name index when the lines changed since it was built.
    void index() const;
    void linesChanged() { m_indexed = false; }
    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(const QString &section, const QString &key) const;
    void save();

    QString m_fileName;
    QList<Line> m_lines;
    // Case-folded section name -> its first header line, and -> the keys of
    // that first section: case-folded key name -> its line, the first one of
    // duplicates. Rebuilt after any change to the lines.
    mutable QHash<QString, qsizetype> m_sectionIndex;
    mutable QHash<QString, QHash<QString, qsizetype>> m_keyIndex;
    mutable bool m_indexed = false;
    bool m_deferred = false;
    bool m_changed = false; // by writes made while deferred
};

// While an IniReadScope lives, the IniFile objects made on its thread read
// each file once: a second IniFile of the same file takes the lines the first
// one read, and every write through an IniFile keeps them current. For work
// that reads the same files many times in a row and changes them only
// through IniFile (start-up reads them some twenty times in a few
// milliseconds). Scopes do not nest: an inner one leaves the outer in charge.
class IniReadScope {
public:
    IniReadScope();
    ~IniReadScope();
    IniReadScope(const IniReadScope &) = delete;
    IniReadScope &operator=(const IniReadScope &) = delete;

private:
    friend class IniFile;
    // The scope in charge on this thread, if any.
    static IniReadScope *current();

    bool m_inCharge = false;
    QHash<QString, QList<IniFile::Line>> m_files;
};

// Integer text as the ini reader takes it; nothing for any other text.
std::optional<int> ParseIniInteger(const QString &text);
