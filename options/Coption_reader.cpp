#include "options/Coption_reader.h"

#include <utility>

#include "options/option_values.h"

void Coption_reader::add_option(const std::string& name, value_reader read)
{
    table.push_back(option{name, true, std::move(read)});
}

void Coption_reader::add_option(const std::string& name, const std::string& wants, value_check read)
{
    add_option(name,
               [name, wants, read = std::move(read)](const std::string& value, std::string& error)
               {
                   if (read(value))
                       return true;
                   error = name + " wants " + wants + ", not '" + printable(value) + "'";
                   return false;
               });
}

void Coption_reader::add_flag(const std::string& name, std::function<void()> set)
{
    table.push_back(option{name, false,
                           [set = std::move(set)](const std::string&, std::string&)
                           {
                               set();
                               return true;
                           }});
}

const Coption_reader::option* Coption_reader::find(const std::string& name) const
{
    for (const option& o : table)
        if (o.name == name)
            return &o;
    return nullptr;
}

bool Coption_reader::takes_value(const std::string& name) const
{
    const option* const o = find(name);
    return o && o->takes_value;
}

command_line Coption_reader::read(int argc, const char* const* argv, std::string& error) const
{
    for (int i = 1; i < argc; ++i)
    {
        std::string name = argv[i];
        std::string value;
        if (name == "--help" || name == "-h")
            return command_line::help;
        if (name == "--version")
            return command_line::version;
        if (name == "--list-tracks")
            return command_line::list_tracks;
        if (name.compare(0, 2, "--") != 0)
        {
            error = "unexpected argument '" + printable(name) + "' (options start with --; see --help)";
            return command_line::error;
        }
        const bool has_value = split_option(name, value);
        const option* const o = find(name);
        if (!o)
        {
            error = "unknown option '" + printable(name) + "' (see --help)";
            return command_line::error;
        }
        if (!o->takes_value && has_value)
        {
            error = name + " takes no value";
            return command_line::error;
        }
        if (o->takes_value && !has_value)
        {
            if (i + 1 >= argc)
            {
                error = "option " + name + " needs a value";
                return command_line::error;
            }
            value = argv[++i];
        }
        if (!o->read(value, error))
            return command_line::error;
    }
    return command_line::run;
}
