#pragma once

#include "kvnprompt.h"

#include <QStringList>

/** The prompts shown since the last clear, each as "icon|caption|first line of the text". */
inline QStringList promptLog()
{
    QStringList lines;
    for (const kvn::PromptRecord &record : kvn::Prompt::history())
        lines << record.icon + QLatin1Char('|') + record.caption + QLatin1Char('|') +
                     record.text.section(QLatin1Char('\n'), 0, 0);
    return lines;
}

/** Queues @p answers for the coming prompts and forgets the prompts shown so far. */
inline void answerWith(const QStringList &answers)
{
    kvn::ScriptedPromptBackend *backend = kvn::Prompt::scripted();
    backend->clearAnswers();
    for (const QString &answer : answers)
        backend->queueAnswer(answer);
    kvn::Prompt::clearHistory();
}
