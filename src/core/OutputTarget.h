#pragma once

#include "core/ProgramPaths.h"

#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
class QSaveFile;

// A path a person chose for a file the program writes (a file dialog of a window, --out of
// the command line), with how it may be written.
struct OutputRequest
{
    // Implicit: every writer takes the chosen path as it came.
    OutputRequest(const QString &chosen) : path(chosen) {} // NOLINT(google-explicit-constructor)

    QString path;
    // "-" is standard output (the command line); elsewhere it is a file named "-".
    bool standardOutput = false;
    // A FIFO that nobody reads yet: wait for its reader (a nightly job's pipe) instead of
    // failing at once (a window, whose export must not hang on a pipe nobody opens).
    bool waitForReader = false;
    // The program folder whose files are refused: the one this process works on.
    ProgramPaths folder = ProgramPaths::current();
};

// Where a chosen path leads, by the one rule for every file the program writes for a person.
// The path is resolved first: every symlink of it followed (also a dangling one, which
// would be created at its target), relative paths taken from the working folder. Then:
//
//   Refused         the program's own files: ComInit.INI, Kelvan.ini, DSP.txt, kelvan.lock
//                   and everything under Data/, group/, report/ of the program folder, the
//                   template folder, and the executables (the running program, kelvan and
//                   viva-sim beside it or in the program folder; the program folder is by
//                   default the executable's folder). Compared without regard to letter
//                   case, so that "comInit.ini" or "data/x.txt" are refused as well.
//                   Also directories and block devices, and a path whose symlinks cannot be
//                   resolved (a loop).
//   InPlace         a character device, FIFO or socket: opened and written as it is (a pipe
//                   or /dev/null-like device stays what it is).
//   Replace         a regular file or a new path: written under a temporary name in the same
//                   folder and renamed over it once complete (QSaveFile), so a failed export
//                   never leaves half a file and never writes through into another link.
//   StandardOutput  "-", when the request allows it.
class OutputTarget
{
public:
    enum class Kind { Refused, Replace, InPlace, StandardOutput };

    static OutputTarget resolve(const OutputRequest &request);

    Kind kind() const { return m_kind; }
    bool refused() const { return m_kind == Kind::Refused; }
    // The path with its symlinks followed (empty for standard output).
    QString path() const { return m_path; }
    // Why the path is refused, in words for the operator (empty unless refused).
    QString refusal() const { return m_refusal; }

    // The path with every symlink followed, as the system would reach it; the part that does
    // not exist yet is kept as written. False (in ok) for a symlink loop.
    static QString resolvedPath(const QString &path, bool *ok = nullptr);
    // True when the resolved path is one of the program's own files or lies in one of its
    // folders (see above).
    static bool isProgramFile(const QString &resolved, const ProgramPaths &folder);

private:
    Kind m_kind = Kind::Refused;
    QString m_path;
    QString m_refusal;
};

// The file at a chosen path: open() applies the rule, then writes go to device(); commit()
// ends a complete file, cancel() (or destruction without commit) leaves a replaced file as
// it was. In place nothing can be taken back: what was written to a pipe or a device stays
// written. A reader that goes away makes a write fail (no SIGPIPE ends the program).
class OutputFile
{
public:
    explicit OutputFile(const OutputRequest &request);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False, with errorString(), when the path is refused or cannot be opened.
    bool open();
    // After a failed open(): whether the rule refused the path (the reason is errorString()).
    bool refused() const { return m_refused; }
    QIODevice *device() const { return m_device; }
    // Writes all of data; false on a failure (errorString() says which).
    bool write(const QByteArray &data);
    // Ends the file: a replaced file is renamed into place, an in-place one closed.
    bool commit();
    void cancel();
    QString errorString() const { return m_error; }
    const OutputTarget &target() const { return m_target; }

private:
    OutputRequest m_request;
    OutputTarget m_target;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QIODevice> m_stream;
    QIODevice *m_device = nullptr;
    QString m_error;
    bool m_refused = false;
};
