#pragma once

#include <QString>
#include <QTemporaryDir>

namespace salvix::test {

// A temporary folder that is removed with its contents when the object goes.
class CarpetaTemporal
{
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal &) = delete;
    CarpetaTemporal &operator=(const CarpetaTemporal &) = delete;

    bool valida() const { return m_dir.isValid(); }
    QString ruta() const { return m_dir.path(); }
    // Absolute path of `relativa` inside the folder.
    QString ruta(const QString &relativa) const;

private:
    QTemporaryDir m_dir;
};

// Points HOME and the XDG folders at a fresh temporary folder for one test case.
void AislarEntorno();

} // namespace salvix::test
