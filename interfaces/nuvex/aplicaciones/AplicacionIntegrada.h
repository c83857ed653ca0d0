#pragma once

#include "dao/Database.h"
#include "nuvex/aplicaciones/ElementoAplicacion.h"

#include <QList>
#include <QString>

#include <memory>

namespace nuvex {

// One registered integrated application: one row of table aplica_qz, whose
// key is the data folder (RutaDatos, column datos_dir).
//
// Existe, Insertar and Eliminar work on the row of BD whose datos_dir is
// RutaDatos, with or without one trailing "/", compared as the column's
// unique index compares it, so that Existe answers True exactly when
// Insertar would collide. Every column is stored as text; an empty member is
// stored as the empty text, never as no value, because the readers of the
// table take a column with no value for a damaged row.
//
// EsSQLServer, Elementos and RutaDocumentos describe the application's data,
// which no column holds: whoever knows the application fills them.
class AplicacionIntegrada
{
public:
    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }

    QString Nombre() const { return m_nombre; }
    void setNombre(const QString &valor) { m_nombre = valor; }
    QString Equipo() const { return m_equipo; }
    void setEquipo(const QString &valor) { m_equipo = valor; }
    QString NombreClave() const { return m_nombreClave; }
    void setNombreClave(const QString &valor) { m_nombreClave = valor; }
    QString Ruta() const { return m_ruta; }
    void setRuta(const QString &valor) { m_ruta = valor; }
    QString RutaDatos() const { return m_rutaDatos; }
    void setRutaDatos(const QString &valor) { m_rutaDatos = valor; }
    QString VerAlIntegrar() const { return m_verAlIntegrar; }
    void setVerAlIntegrar(const QString &valor) { m_verAlIntegrar = valor; }

    bool EsSQLServer() const { return m_esSqlServer; }
    void setEsSQLServer(bool valor) { m_esSqlServer = valor; }
    QString RutaDocumentos() const { return m_rutaDocumentos; }
    void setRutaDocumentos(const QString &valor) { m_rutaDocumentos = valor; }
    QList<ElementoAplicacionPtr> Elementos() const { return m_elementos; }
    void setElementos(const QList<ElementoAplicacionPtr> &valor) { m_elementos = valor; }
    // The item whose Clave is `clave`; raises nuvex::Error when there is none.
    ElementoAplicacionPtr Elemento(const QString &clave) const;

    // Raise nuvex::Error without BD or RutaDatos, or when the database fails.
    bool Existe() const;
    // Also raises when the application is registered already.
    void Insertar();
    // Removes the row; nothing happens when there is none.
    void Eliminar();

    // `ruta` without one trailing "/" ("/" itself stays as it is).
    static QString SinSeparadorFinal(const QString &ruta);

private:
    void Comprobar() const;

    std::shared_ptr<dao::Database> m_bd;
    QString m_nombre;
    QString m_equipo;
    QString m_nombreClave;
    QString m_ruta;
    QString m_rutaDatos;
    QString m_verAlIntegrar;
    bool m_esSqlServer = false;
    QString m_rutaDocumentos;
    QList<ElementoAplicacionPtr> m_elementos;
};

using AplicacionIntegradaPtr = std::shared_ptr<AplicacionIntegrada>;

} // namespace nuvex
