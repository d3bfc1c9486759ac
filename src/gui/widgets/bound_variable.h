#pragma once

#include <QObject>
#include <QString>

// An observable value shared between the application and one widget: a program write shows in
// the widget, a user's choice writes the value, and every write (also of the same value) is
// announced through written().
class BoundText : public QObject
{
    Q_OBJECT
public:
    explicit BoundText(QString initial = {}, QObject *parent = nullptr)
        : QObject(parent), value_(std::move(initial))
    {}
    const QString &get() const { return value_; }
    void set(const QString &value)
    {
        value_ = value;
        emit written(value_);
    }

signals:
    void written(const QString &value);

private:
    QString value_;
};

class BoundFlag : public QObject
{
    Q_OBJECT
public:
    explicit BoundFlag(bool initial = false, QObject *parent = nullptr)
        : QObject(parent), value_(initial)
    {}
    bool get() const { return value_; }
    void set(bool value)
    {
        value_ = value;
        emit written(value_);
    }

signals:
    void written(bool value);

private:
    bool value_;
};
