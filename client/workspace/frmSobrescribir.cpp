/*
 * Builds the overwrite question and turns its outcome into an answer. Each button closes the
 * dialog through done() with its own code, and RespuestaDe later translates that code for the
 * caller. The codes are therefore the only link between the buttons and the answers, and both
 * sides must agree on them.
 */
#include "client/workspace/frmSobrescribir.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using Respuesta = PreguntaSobrescribir::Respuesta;

// Result codes: 0 is what Esc and the close box give.
constexpr int kNo = QDialog::Rejected;
// Counting starts at 2 because 1 is QDialog::Accepted, which has no button here and would be read
// as No.
constexpr int kSi = 2;
constexpr int kSiATodo = 3;
constexpr int kNoATodo = 4;

} // namespace

frmSobrescribir::frmSobrescribir(const QString &ruta, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSobrescribir"));
    setWindowTitle(QStringLiteral("Salvix"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *icono = new QLabel(this);
    const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icono->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(lado, lado));
    icono->setAlignment(Qt::AlignTop);
    auto *texto = new QLabel(
        QStringLiteral("El archivo ") + ruta + QStringLiteral(" ya existe.\n\n¿Desea sobrescribirlo?"), this);
    texto->setObjectName(QStringLiteral("lblPregunta"));
    // Plain text, so a path containing < or & is shown as it is and not read as markup.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    // A long path breaks anywhere rather than widening the window past the screen.
    texto->setMinimumWidth(texto->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(icono);
    arriba->addWidget(texto, 1);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    const std::pair<const char *, int> respuestas[]
        = {{"Sí", kSi}, {"Sí a todo", kSiATodo}, {"No", kNo}, {"No a todo", kNoATodo}};
    for (const auto &[rotulo, codigo] : respuestas) {
        auto *boton = new QPushButton(QString::fromUtf8(rotulo), this);
        boton->setObjectName(QStringLiteral("cmdRespuesta%1").arg(codigo));
        connect(boton, &QPushButton::clicked, this, [this, codigo = codigo] { done(codigo); });
        botones->addWidget(boton);
        // Enter answers Sí as soon as the window opens.
        if (codigo == kSi) {
            boton->setDefault(true);
            boton->setFocus();
        }
    }

    auto *columna = new QVBoxLayout(this);
    columna->addLayout(arriba);
    columna->addSpacing(8);
    columna->addLayout(botones);
    columna->setSizeConstraint(QLayout::SetFixedSize);
}

frmSobrescribir::~frmSobrescribir() = default;

PreguntaSobrescribir::Respuesta frmSobrescribir::RespuestaDe(int codigo)
{
    switch (codigo) {
    case kSi:
        return Respuesta::Si;
    case kSiATodo:
        return Respuesta::SiATodo;
    case kNoATodo:
        return Respuesta::NoATodo;
    // Takes kNo and any code without a case of its own, so a dialog that ends in an unexpected way
    // does not lead to an overwrite.
    default:
        return Respuesta::No;
    }
}
