#pragma once

#include <QString>

// Where the intake puts the remaining deposit that the exchange reports with a call
// record. The extension and account families implement it so that their in-memory
// records and grids follow the table; the intake never writes outside capacity().
class DepositSink
{
public:
    virtual ~DepositSink() = default;
    // The balance text replaces the stored balance of extension `physical` (0-based).
    virtual void setExtensionBalance(int physical, const QString &text) = 0;
    // The balance text replaces the stored balance of account `index` (0-based).
    virtual void setAccountBalance(int index, const QString &text) = 0;
    // Number of extension and account rows; indexes at or above them are refused.
    virtual int extensionCapacity() const = 0;
    virtual int accountCapacity() const = 0;
};

// The sink used until the families take over: writes CsFore of InsideExt or AcCount in
// the parameter database (rows keyed by CsIndex).
class TableDepositSink : public DepositSink
{
public:
    static constexpr int ExtensionRows = 120;
    static constexpr int AccountRows = 512;

    void setExtensionBalance(int physical, const QString &text) override;
    void setAccountBalance(int index, const QString &text) override;
    int extensionCapacity() const override { return ExtensionRows; }
    int accountCapacity() const override { return AccountRows; }
};
