// redeze._redeze: the simulation session for Python. The public classes
// (redeze.Env, redeze.VectorEnv, redeze.RaceEnv, redeze.Session) are in
// the package python/redeze/; this module gives each its C++ class of the
// same name (_redeze.Env is Cenv, _redeze.VectorEnv Cvector_env,
// _redeze.RaceEnv Crace_env, _redeze.Session Csession).
//
// The GIL is released while the engine works: each session keeps its own
// time (session/Csession.h), so other Python threads, and sessions stepped
// from them, go on meanwhile.
//
// The bindings by concern: bind_actions (Python's actions as commands),
// bind_infos (observations, infos, state and laps), bind_env (Env),
// bind_vector_env (VectorEnv), bind_session (the session, the track
// lookup), bind_race_env (RaceEnv), bind_tracks (the user's tracks folder,
// generated tracks), bind_vary (car variations, first: the others'
// signatures name them), bind_evaluate (runs that say where they touched
// the walls), bind_render (the render modes and replays), bind_files (the
// rule for a run's files, files written whole) and bind_common (what they
// share). They are bound in the order their signatures were
// first written in.

#include <pybind11/pybind11.h>

#include <cstdio>

#include "plugin/plugin_exit.h"
#include "python/_redeze/bind_env.h"
#include "python/_redeze/bind_evaluate.h"
#include "python/_redeze/bind_files.h"
#include "python/_redeze/bind_race_env.h"
#include "python/_redeze/bind_render.h"
#include "python/_redeze/bind_session.h"
#include "python/_redeze/bind_tracks.h"
#include "python/_redeze/bind_vary.h"
#include "python/_redeze/bind_vector_env.h"
#include "session/Csession.h"

PYBIND11_MODULE(_redeze, m)
{
    m.doc() = "REDeze simulation sessions in C++ (use the redeze package's Env, VectorEnv and Session)";
    bind_vary(m);
    bind_session_functions(m);
    bind_env(m);
    bind_vector_env(m);
    bind_session(m);
    bind_race_env(m);
    bind_tracks(m);
    bind_evaluate(m);
    bind_render(m);
    bind_files(m);

    // A plug-in that calls exit() would end the interpreter with its code
    // (0, mid-script): every session's files are written out whole and the
    // process ends with plugin_exit_code instead, saying why.
    on_plugin_exit(
        [](const std::string& what)
        {
            Csession::finish_every_session();
            std::fprintf(stderr,
                         "redeze: %s; the sessions' files are written out and the process ends (exit %d)\n",
                         what.c_str(), plugin_exit_code);
        });
}
