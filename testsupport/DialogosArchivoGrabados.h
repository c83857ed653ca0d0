#pragma once

#include "plataforma/DialogosArchivo.h"

#include <QList>
#include <QStringList>

namespace salvix::test {

// The file and folder pickers of a test: every request is recorded and
// answered for the user with the next of `respuestas`; once they ran out,
// with `elegidos`. An empty answer is the user cancelling.
class DialogosArchivoGrabados : public plataforma::DialogosArchivo
{
public:
    QStringList Elegir(const Peticion &peticion) override;

    QList<Peticion> peticiones;
    QList<QStringList> respuestas;
    QStringList elegidos;
};

} // namespace salvix::test
