#include "client/core/Dialogos.h"

#include <QDialog>

namespace {

// Touched only from the user-interface thread.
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

void Dialogos::Responder(Respondedor respondedor)
{
    RespondedorActual() = std::move(respondedor);
}
