// The reference of the start bench: a bare Qt Widgets window with a table of 30 columns and 100
// rows, as little as a Qt program can show. start_bench starts it beside the program.
#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTableWidget table(100, 30);
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            table.setItem(row, column, new QTableWidgetItem(QStringLiteral("%1-%2").arg(row + 1).arg(column + 1)));
    table.setWindowTitle(QStringLiteral("bare"));
    table.resize(960, 572);
    table.show();
    return app.exec();
}
