#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace nuvex {

class AplicacionIntegrada;

// The applications of a holder, each under a text key (its data folder), in
// the order they were added. Keys compare exactly, letter case included, as
// paths do on this system. Asking for a key that is not there, or adding a
// key a second time, raises nuvex::Error (ErroresAplicaciones::ClaveInexistente,
// ErroresAplicaciones::ClaveDuplicada) and changes nothing.
class ColeccionAplicaciones
{
public:
    using Aplicacion = std::shared_ptr<AplicacionIntegrada>;

    void Agregar(const Aplicacion &aplicacion, const QString &clave);
    Aplicacion Elemento(const QString &clave) const;
    bool Existe(const QString &clave) const;
    void Quitar(const QString &clave);
    int Cantidad() const { return static_cast<int>(m_elementos.size()); }
    // 0-based, in insertion order.
    Aplicacion En(int indice) const;
    QString ClaveEn(int indice) const;

    QList<Aplicacion> Elementos() const;

private:
    struct Entrada
    {
        QString clave;
        Aplicacion aplicacion;
    };
    int Indice(const QString &clave) const;
    QList<Entrada> m_elementos;
};

using ColeccionAplicacionesPtr = std::shared_ptr<ColeccionAplicaciones>;

} // namespace nuvex
