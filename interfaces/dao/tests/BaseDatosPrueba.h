#pragma once

#include "dao/Database.h"
#include "testsupport/CarpetaTemporal.h"

#include <functional>
#include <memory>
#include <optional>

namespace dao::prueba {

// A temporary folder with a fresh, empty bqz.mdb made from the template.
class BaseDatosPrueba
{
public:
    BaseDatosPrueba();

    QString Ruta() const { return m_ruta; }
    QString RutaEn(const QString &nombre) const { return m_carpeta.ruta(nombre); }
    std::shared_ptr<Database> Abrir(bool soloLectura = false) const;

private:
    salvix::test::CarpetaTemporal m_carpeta;
    QString m_ruta;
};

// The ErrorDao that `accion` raised, or nothing when it raised none.
std::optional<ErrorDao> ErrorDe(const std::function<void()> &accion);

// Every value of one column of a query, in order.
QVariantList Columna(Database &bd, const QString &sql, const QString &campo, const QVariantList &parametros = {});

} // namespace dao::prueba
