#pragma once

#include <QString>
#include <QStringList>

// Saved number lists of the call-charge window: one text file per preset, named after the
// preset with ".txt", in the program folder's group/. Names are checked before they become
// file names, so a preset never lands outside group/.
class ChargePresets
{
public:
    explicit ChargePresets(const QString &groupDir);

    QString folder() const { return m_dir; }

    // The preset names (file names without ".txt"), sorted.
    QStringList names() const;
    bool exists(const QString &name) const;
    // The preset's lines; error set when it cannot be read.
    QStringList load(const QString &name, QString *error = nullptr) const;
    // Writes the lines (UTF-8, CRLF), creating group/ when missing; replaces an existing file.
    // A symlink or anything but a regular file under the preset's name is left alone and the
    // save fails (it would write wherever that leads).
    bool save(const QString &name, const QStringList &lines, QString *error = nullptr) const;
    bool remove(const QString &name) const;

    // A name that may become a file name here: not empty, no "\ / : * ? \" < > |", no "..",
    // no control character, not too long.
    static bool isValidName(const QString &name);

private:
    QString path(const QString &name) const;
    QString m_dir;
};

namespace PresetTexts {
inline QString askName() { return QStringLiteral("请输入预存名称"); }
inline QString nameNote() { return QStringLiteral("预存名称可以是汉字"); }
inline QString overwrite() { return QStringLiteral("该名称已存在, 是否覆盖?"); }
inline QString badName() { return QStringLiteral("预存名称不能包含\\/:*?\"<>|等字符！"); }
inline QString askDelete() { return QStringLiteral("是否要删除当前选择的项?"); }
inline QString askSave() { return QStringLiteral("数据已经改变，是否保存？"); }
inline QString saveFailed() { return QStringLiteral("预存失败："); }
inline QString notAFile() { return QStringLiteral("预存文件不是普通文件："); }
} // namespace PresetTexts
