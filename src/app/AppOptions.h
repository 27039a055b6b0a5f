#pragma once

#include <QString>
#include <QStringList>

// The command line of kelvan.
struct AppOptions
{
    QString home;          // --home DIR: the program folder
    bool headless = false; // --headless: no windows
    bool demo = false;     // --demo: start viva-sim and connect to it
    bool help = false;     // --help
    bool version = false;  // --version: print the version and exit
    QString screenshot;    // --screenshot FILE: save a picture of the main window and exit
    bool rightsEditable = false; // -rt or /rt: the rights tree can be edited
    int webPort = -1;      // --web-port N: the web view's port for this run (0: any free one)
    QString setPassword;   // --set-password NAME: set an operator's password from stdin, exit
    QString error;         // set when the command line cannot be read

    static AppOptions parse(const QStringList &arguments); // arguments without the program name
    static QString usage();
};
