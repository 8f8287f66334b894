#pragma once

#include "app/models/step_data.h"
#include "app/models/template_model.h"

// A step of a small 1280 x 720 template, without inputs.
inline StepData stickerTestStep()
{
    const Json body = {{"width", 1280}, {"height", 720}, {"input", Json::array()}};
    const Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("1"));
}
