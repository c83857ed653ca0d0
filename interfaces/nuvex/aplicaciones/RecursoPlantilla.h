#pragma once

#include "nuvex/aplicaciones/AplicacionIntegrada.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace nuvex {

class PlantillaAplicacion;

// One resource of an application's template: a folder of the application's
// data, described once for every installation of the application. Only
// GestorPlantillas makes them (the set* members are its own).
//
// The folder is a pattern: "{datos}" stands for the bound application's data
// folder (RutaDatos) and "{programa}" for its program folder (Ruta); a
// pattern that starts with neither lies below the data folder. So the folder
// can be read only once the resource is bound to an application (Aplicacion).
class RecursoPlantilla
{
public:
    AplicacionIntegradaPtr Aplicacion() const { return m_aplicacion; }
    void setAplicacion(const AplicacionIntegradaPtr &valor) { m_aplicacion = valor; }

    QString Nombre() const { return m_nombre; }
    QString Descripcion() const { return m_descripcion; }
    // The folder for the bound application, without a trailing "/"; raises
    // nuvex::Error when no application is bound.
    QString Ruta() const;
    // The folder pattern as the template gives it.
    QString Carpeta() const { return m_carpeta; }
    QString Icono() const { return m_icono; }
    bool MostrarSiNoExiste() const { return m_mostrarSiNoExiste; }
    // Depth of sub-folders taken (0: the folder's files only).
    quint8 Profundidad() const { return m_profundidad; }
    bool ListaDocumentos() const { return m_listaDocumentos; }
    // The owning template (nullptr once the template is gone).
    std::shared_ptr<PlantillaAplicacion> Plantilla() const { return m_plantilla.lock(); }

    // True when the file name passes the resource's filter: it matches one of
    // the included patterns (every name when there is none) and none of the
    // excluded ones. Patterns are wildcards ("*", "?") that ignore letter case.
    bool IncluyeArchivo(const QString &nombre) const;

    void setNombre(const QString &valor) { m_nombre = valor; }
    void setDescripcion(const QString &valor) { m_descripcion = valor; }
    void setCarpeta(const QString &valor) { m_carpeta = valor; }
    void setIcono(const QString &valor) { m_icono = valor; }
    void setMostrarSiNoExiste(bool valor) { m_mostrarSiNoExiste = valor; }
    void setProfundidad(quint8 valor) { m_profundidad = valor; }
    void setListaDocumentos(bool valor) { m_listaDocumentos = valor; }
    void setPlantilla(const std::shared_ptr<PlantillaAplicacion> &valor) { m_plantilla = valor; }
    void setFiltro(const QStringList &incluir, const QStringList &excluir);
    QStringList Incluir() const { return m_incluir; }
    QStringList Excluir() const { return m_excluir; }

private:
    AplicacionIntegradaPtr m_aplicacion;
    std::weak_ptr<PlantillaAplicacion> m_plantilla;
    QString m_nombre;
    QString m_descripcion;
    QString m_carpeta;
    QString m_icono;
    bool m_mostrarSiNoExiste = false;
    quint8 m_profundidad = 0;
    bool m_listaDocumentos = false;
    QStringList m_incluir;
    QStringList m_excluir;
    QList<QRegularExpression> m_reIncluir;
    QList<QRegularExpression> m_reExcluir;
};

using RecursoPlantillaPtr = std::shared_ptr<RecursoPlantilla>;

} // namespace nuvex
