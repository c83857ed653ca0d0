#include "client/core/Dialogos.h"

#include <QDialog>
#include <QHash>

namespace {

// Both are touched only from the user-interface thread.
QHash<QString, Dialogos::Fabrica> &Fabricas()
{
    static QHash<QString, Dialogos::Fabrica> fabricas;
    return fabricas;
}

Dialogos::Respondedor &RespondedorActual()
{
    static Dialogos::Respondedor respondedor;
    return respondedor;
}

} // namespace

int Dialogos::Mostrar(QDialog &ventana)
{
    // A copy: the answerer may put another in place while it answers.
    const Respondedor respondedor = RespondedorActual();
    if (respondedor) {
        if (const std::optional<int> codigo = respondedor(ventana))
            return *codigo;
    }
    return ventana.exec();
}

void Dialogos::Registrar(const QString &nombre, Fabrica fabrica)
{
    if (fabrica)
        Fabricas().insert(nombre, std::move(fabrica));
    else
        Fabricas().remove(nombre);
}

bool Dialogos::Registrado(const QString &nombre)
{
    return Fabricas().contains(nombre);
}

std::unique_ptr<QDialog> Dialogos::Crear(const QString &nombre, QWidget *propietario)
{
    const auto it = Fabricas().constFind(nombre);
    if (it == Fabricas().constEnd())
        return nullptr;
    std::unique_ptr<QDialog> ventana = (*it)(propietario);
    if (ventana && ventana->objectName().isEmpty())
        ventana->setObjectName(nombre);
    return ventana;
}

void Dialogos::Responder(Respondedor respondedor)
{
    RespondedorActual() = std::move(respondedor);
}
