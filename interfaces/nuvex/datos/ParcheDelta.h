#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace nuvex {

// Makes a patch that turns ArchivoBase into ArchivoNuevo, and applies one.
// The work is done in-process (MotorDelta): CarpetaHerramienta is kept for
// callers that name a helper folder, and not used. Failures are answered, not
// raised: the methods return false and leave the reason in TextoError. StdErr
// stays empty, as no helper program runs.
//
// Progreso is raised synchronously on the calling thread, inside the call,
// each time the whole percentage done goes up (0 to 100; 100 once the output
// is in place).
class ParcheDelta : public QObject
{
    Q_OBJECT
public:
    explicit ParcheDelta(QObject *parent = nullptr);

    QString ArchivoBase() const { return m_base; }
    void setArchivoBase(const QString &ruta) { m_base = ruta; }
    QString ArchivoNuevo() const { return m_nuevo; }
    void setArchivoNuevo(const QString &ruta) { m_nuevo = ruta; }
    QString ArchivoParche() const { return m_parche; }
    void setArchivoParche(const QString &ruta) { m_parche = ruta; }
    QString CarpetaHerramienta() const { return m_carpeta; }
    void setCarpetaHerramienta(const QString &ruta) { m_carpeta = ruta; }

    QString TextoError() const { return m_textoError; }
    QString StdErr() const { return m_stdErr; }

    // ArchivoBase + ArchivoNuevo -> ArchivoParche.
    bool CrearParche();
    // ArchivoBase + ArchivoParche -> ArchivoNuevo.
    bool AplicarParche();

signals:
    void Progreso(double Porcentaje);

private:
    void Avisar(int porcentaje);
    // Runs one of the two tools from 0 to 100 %, its failure kept as the error text.
    bool Ejecutar(const std::function<void()> &trabajo);

    QString m_base;
    QString m_nuevo;
    QString m_parche;
    QString m_carpeta;
    QString m_textoError;
    QString m_stdErr;
    int m_ultimo = -1;
};

} // namespace nuvex
