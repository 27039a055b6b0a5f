#pragma once

#include "billing/tariffs/DestModel.h"

#include <QObject>
#include <QString>
#include <QVariant>

// The destination table "话单字头": Dest, its grid model and the operator's actions,
// without any window. The exchange never sees this table: the call-record intake looks
// every called number up in it. A saved change is committed at once, so the next call
// record already finds it.
//
// Every change (add, edit, save, cancel, delete, import) asks the gate for right 77
// first; a refusal shows the gate's message and ends it.
class DestinationFamily : public QObject
{
    Q_OBJECT
public:
    explicit DestinationFamily(QObject *parent = nullptr);

    DestModel *model() { return &m_model; }
    const DestModel *model() const { return &m_model; }

    bool load();

    // "新增", "编辑", "保存", "取消", "删除".
    void add();
    void edit(int row);
    void save();
    void cancel();
    void remove(int row);
    bool setField(int row, int column, const QVariant &value);

    // The class filter "分类": -1 "全部", 0-9 one class. A pending edit is saved first.
    void setFilter(int callClass);
    // The search "回车查找字头": back to every class, then the row of the prefix or, failing
    // that, of the name. -1 (after "没有找到…字头/地名") when neither exists.
    int find(const QString &text);

    // "试查号码": what the call-record intake would give a called number.
    QString probe(const QString &number) const;

    // CSV of every row (UTF-8 with its mark) at a path the operator chose, by the rule of
    // OutputTarget (a refusal shows its reason). True when the file was written.
    bool exportCsv(const QString &path);
    // Reads a CSV file, shows what it would change and, on OK, applies it in one
    // transaction. True when rows were imported.
    bool importCsv(const QString &path);

private:
    bool allowed() const;
    void failed();

    DestModel m_model;
};
