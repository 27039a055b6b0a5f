#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Passwords travel on the link in the clear: an extension's password as field 17 of
// messages and commands "21"/"22", an account's as field 06 of "31"/"32". The grids only
// ever show a tick for them, so the signalling monitor must not show the digits either:
// what it logs, buffers and saves goes through these masks first.
//
// A line is read from its first "CC": code at characters 3-4, field at 5-6, the index at
// 7-10; every character from 11 on is a password value (one value in "22"/"32", a run of
// values in "21"/"31") and is replaced by '*'.

// True for the code and field pairs that carry passwords.
bool CarriesPassword(QStringView code, QStringView field);

// The line with the password characters replaced by '*'; any other line unchanged (and
// shared, not copied).
QString MaskPasswords(const QString &line);

// The same, one character at a time, for the buffer view that is fed as characters
// arrive. CR and LF end a line.
class PasswordMaskStream
{
public:
    QChar feed(QChar c);
    // Masks the text in place.
    void feed(QString &text);
    void reset();

private:
    QChar m_previous;
    bool m_marked = false; // the line's "CC" has been seen
    bool m_masking = false;
    int m_count = 0;       // characters from the "CC" on
    QChar m_head[6];       // "CC", code, field
};
