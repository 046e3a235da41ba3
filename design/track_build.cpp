#include "design/track_build.h"

#include "design/track_scale.h"

bool build_track(const track_description& description, built_track& out, std::string& error,
                 const std::function<bool(const Ctrack_design&)>& accept)
{
    return build_track(description, model_car_size, out, error, accept);
}

bool build_track(const track_description& description, const vehicle_size& vehicle, built_track& out,
                 std::string& error, const std::function<bool(const Ctrack_design&)>& accept)
{
    out = built_track();
    if (!plan_track(description, out.plan, error))
        return false;
    out.design = std::make_shared<const Ctrack_design>(out.plan.layout);
    if (accept && !accept(*out.design))
    {
        error = "the design was not accepted";
        return false;
    }
    out.report = check_track(out.plan, *out.design, vehicle);
    if (!out.report.sound())
    {
        error = out.report.faults.front();
        return false;
    }
    out.members = track_members(*out.design, out.plan.name);
    return true;
}

bool build_track_text(const std::string& text, built_track& out, std::string& error)
{
    return build_track_text(text, 1, model_car_size, out, error);
}

bool build_track_text(const std::string& text, double scale, const vehicle_size& vehicle, built_track& out,
                      std::string& error)
{
    out = built_track();
    track_description description, scaled;
    return read_track_description(text, description, error) &&
           scale_track_description(description, scale, scaled, error) &&
           build_track(scaled, vehicle, out, error);
}
