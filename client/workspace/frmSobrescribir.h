#pragma once

#include "client/workspace/PreguntaSobrescribir.h"

#include <QDialog>

// The restore's overwrite question: the file's path, the question icon and
// the answers "Sí", "Sí a todo", "No" and "No a todo". Esc and the close box
// answer "No". Its result code carries the answer (RespuestaDe).
class frmSobrescribir : public QDialog
{
    Q_OBJECT
public:
    frmSobrescribir(const QString &ruta, QWidget *parent = nullptr);
    ~frmSobrescribir() override;

    // The answer of a result code of this window.
    static PreguntaSobrescribir::Respuesta RespuestaDe(int codigo);
};
