#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Passwords travel on the link in the clear: an extension's password as field 17 of
// messages and commands "21"/"22", an account's as field 06 of "31"/"32". The grids only
// ever show a tick for them, so the signalling monitor must not show the digits either:
// what it logs, buffers and saves goes through these masks first.
//
// A message is read from its "CC": code at characters 3-4, field at 5-6, the index at
// 7-10; every character from 11 on to the line end is a password value (one value in
// "22"/"32", a run of values in "21"/"31") and is replaced by '*'. Every "CC" of a line is
// looked at, not only the first: a message whose line end was lost, or that follows the cut
// start of a line, must not show its password.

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
    int m_count = 0;    // characters of the line so far
    int m_maskFrom = 0; // the first masked character's place (counted from 1); 0: none
    QChar m_head[6];    // the line's last six characters: "CC", code, field when a message starts
};
