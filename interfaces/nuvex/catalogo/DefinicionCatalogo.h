#pragma once

#include "nuvex/catalogo/CarpetaCatalogo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace nuvex {

// What a catalogue definition holds: the settings and the selection, as the
// catalogue file and the service's copy keep them.
struct DefinicionCatalogo
{
    QString nombre;
    QString descripcion;
    QString metodoCopia;
    qint16 porcentajeDiferencial = 0;
    qint32 copiasDiferenciales = 0;
    QString algoritmo;
    qint32 maximoCopias = 0;
    bool notificarAplicaciones = false;
    qint16 politicaRetencion = 0;
    qint16 copiasRetencion = 0;
    bool retencionBorradosSistema = false;
    bool retencionQuitadosGrupo = false;
    QStringList aplicaciones;
    // (template name, resource name)
    QList<QPair<QString, QString>> recursosIncluidos;
    QList<CarpetaCatalogoPtr> carpetas;
};

} // namespace nuvex
